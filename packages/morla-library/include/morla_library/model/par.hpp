#pragma once
// Paragraphs and paragraph breaks. The paragraph's settings are what the
// flow and paragraph layout read from the style chain; two of them
// (`first-line-indent`, `justification-limits`) fold part by part.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/enums.hpp"
#include "morla_library/foundations/value/field_value.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/layout/dir.hpp"
#include "morla_library/model/numbering.hpp"

namespace morla_library::model::par {

using diag::HintedResult;
using foundations::Value;
using foundations::content::Content;
using foundations::enums::Linebreaks;
using foundations::smart::Smart;
using layout::Length;
using layout::Rel;
namespace el = foundations::element;

template <class T>
struct Bounds {
    T min;
    T max;
    friend bool operator==(const Bounds&, const Bounds&) = default;
};

// How far word spaces (`spacing`) and the spacing between characters
// (`tracking`) may shrink and stretch when justifying. A pair that is given
// is whole: a bound left out takes the paragraph's default.
struct JustificationLimits {
    std::optional<Bounds<Rel>> spacing;
    std::optional<Bounds<Length>> tracking;
    friend bool operator==(const JustificationLimits&, const JustificationLimits&) = default;
};

// The indent of a paragraph's first line, and whether every paragraph gets
// it (not only those that follow another paragraph).
struct FirstLineIndent {
    std::optional<Length> amount;
    std::optional<bool> all;
    friend bool operator==(const FirstLineIndent&, const FirstLineIndent&) = default;
};

// The newer value's present parts win; the others come from the older.
JustificationLimits justification_limits_fold(JustificationLimits inner, const JustificationLimits& outer);
FirstLineIndent first_line_indent_fold(FirstLineIndent inner, const FirstLineIndent& outer);
// Spacing 2/3 to 1.5 (ratios only), tracking 0pt to 0pt.
JustificationLimits justification_limits_default();
// No indent, for paragraphs that follow another only.
FirstLineIndent first_line_indent_default();

// A length (the amount), or a dictionary of `amount` and `all`.
HintedResult<FirstLineIndent> first_line_indent_from_value(Value v);
// A dictionary of `spacing` ({min, max} of relative lengths: ratios above
// zero, minimum lengths at most zero and maximum lengths at least zero) and
// `tracking` ({min, max} of lengths, with the same signs).
HintedResult<JustificationLimits> justification_limits_from_value(Value v);
// Dictionaries of the present parts only.
Value first_line_indent_to_value(const FirstLineIndent& f);
Value justification_limits_to_value(const JustificationLimits& j);
// The hashes of those dictionaries, fed without building them (every
// paragraph's hash takes both).
void first_line_indent_hash(const FirstLineIndent& f, morla_utils::Hasher& h);
void justification_limits_hash(const JustificationLimits& j, morla_utils::Hasher& h);

// Where the line-number counter of paragraph lines restarts (the
// `numbering-scope` of paragraph lines).
enum class LineNumberingScope : std::uint8_t { Document, Page };

// "document" or "page"; anything else fails with the cast error listing both.
HintedResult<LineNumberingScope> line_number_scope_from_value(Value v);

}  // namespace morla_library::model::par

namespace morla_library::foundations::enums {
template <>
std::span<const EnumEntry> enum_entries<model::par::LineNumberingScope>() noexcept;
}

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<model::par::LineNumberingScope> {
    static Value into_value(model::par::LineNumberingScope s) { return Value::from_str(enums::enum_name(s)); }
    static void hash(model::par::LineNumberingScope s, morla_utils::Hasher& h) {
        h.write_u8(static_cast<std::uint8_t>(s));
    }
};
}  // namespace morla_library::foundations::field_value

namespace morla_library::model::par {

using numbering::Numbering;

// The line-numbering settings of paragraphs (`par.line`). No such element is
// ever placed: it exists for set rules, and its fields live only in styles.
struct ParLine {
    static constexpr el::ElementInfo kInfo{.name = "line",
                                           .title = "Paragraph Line",
                                           .docs =
                                               "A paragraph line.\n\nThis element is exclusively used for "
                                               "line number configuration through set rules and cannot be "
                                               "placed.",
                                           .source_path = "model/par",
                                           .type_name = "ParLine"};
    static constexpr std::array<std::string_view, 1> kKeywords{"line numbering"};
    enum Field : std::uint8_t {
        kNumbering = 0,
        kNumberAlign,
        kNumberMargin,
        kNumberClearance,
        kNumberingScope
    };
    static constexpr auto kFields = std::tuple{
        el::StyleOnly<std::optional<Numbering>, foundations::args::OptionalNumberingCast,
                      [] { return std::optional<Numbering>(); }>{
            "numbering",
            "How to number each line. Accepts a numbering pattern or function taking a single number."},
        el::StyleOnly<Smart<layout::HAlignment>,
                      foundations::args::SmartCast<foundations::args::HAlignmentCast>,
                      [] { return Smart<layout::HAlignment>::auto_(); }>{
            "number-align",
            "The alignment of line numbers associated with each line.\n\nThe default of `auto` lets the "
            "numbers grow away from the text, considering the margin they are in and the text direction."},
        el::StyleOnly<layout::OuterHAlignment, foundations::args::OuterHAlignmentCast,
                      [] { return layout::OuterHAlignment::Start; }>{
            "number-margin",
            "The margin at which line numbers appear.\n\nIn a document with several columns, the numbers of "
            "paragraphs in the last column always appear in the `end` margin."},
        el::StyleOnly<Smart<Length>, foundations::args::SmartLengthCast,
                      [] { return Smart<Length>::auto_(); }>{
            "number-clearance",
            "The distance between line numbers and text.\n\nThe default of `auto` adapts it to the page "
            "width."},
        el::StyleOnly<LineNumberingScope, foundations::args::EnumCast<LineNumberingScope>,
                      [] { return LineNumberingScope::Document; }>{
            "numbering-scope",
            "Controls when to reset line numbering.\n\nThe scope must be the same for all pages of a run, "
            "so its set rules belong before any page content."},
    };
    static diag::SourceResult<Content> construct(engine::Engine& engine, foundations::args::Args& args);
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::Locatable>(id);
    }
};

// The `par.line` numbering in force; none when lines are not numbered.
std::optional<Numbering> par_line_numbering_from_styles(const foundations::styles::StyleChain& chain);
// Appends a `numbering` property of `par.line` (none switches numbering off).
void par_line_numbering_push(foundations::styles::Styles& styles, std::optional<Numbering> numbering);

// Left by paragraph layout at every numbered line: the line settings in
// force at the paragraph. Only layout makes one.
struct ParLineMarker {
    std::optional<Numbering> numbering;
    Smart<layout::HAlignment> number_align = Smart<layout::HAlignment>::auto_();
    layout::OuterHAlignment number_margin = layout::OuterHAlignment::Start;
    Smart<Length> number_clearance = Smart<Length>::auto_();

    static constexpr el::ElementInfo kInfo{.name = "par-line-marker",
                                           .title = "Par Line Marker",
                                           .docs = "A marker for a numbered line of a paragraph.",
                                           .source_path = "model/par",
                                           .type_name = "ParLineMarker"};
    static constexpr std::tuple<> kFields{};
    static diag::SourceResult<Content> construct(engine::Engine& engine, foundations::args::Args& args);
    static const void* capability(foundations::content::CapabilityId id);
    void hash_internal(morla_utils::Hasher& h) const;
    static void debug(const Content& c, std::string& out, bool alternate);
};

// The marker of the line settings in force; none when numbering is off.
std::optional<Content> par_line_marker_from_styles(const foundations::styles::StyleChain& chain);

struct ParElem {
    std::optional<Length> leading;
    std::optional<Length> spacing;
    std::optional<bool> justify;
    std::optional<JustificationLimits> justification_limits;
    std::optional<Smart<Linebreaks>> linebreaks;
    std::optional<FirstLineIndent> first_line_indent;
    std::optional<Length> hanging_indent;
    Content body = Content::empty();

    // The field indices the layout readers use.
    enum Field : std::uint8_t {
        kLeading = 0,
        kSpacing,
        kJustify,
        kJustificationLimits,
        kLinebreaks,
        kFirstLineIndent,
        kHangingIndent,
        kBody
    };

    static constexpr el::ElementInfo kInfo{
        .name = "par",
        .title = "Paragraph",
        .docs =
            "A logical subdivison of textual content.\n\nMorla automatically collects inline-level "
            "elements into paragraphs. Inline-level elements include text, horizontal spacing, boxes, "
            "and inline equations.",
        .source_path = "model/par",
        .type_name = "ParElem"};
    static constexpr auto kFields = std::tuple{
        el::Settable<&ParElem::leading, foundations::args::LengthCast,
                     [] { return Length::from_em(layout::Em(0.65)); }>{
            "leading",
            "The spacing between lines.\n\nLeading defines the spacing between the bottom edge of "
            "one line and the top edge of the following line."},
        el::Settable<&ParElem::spacing, foundations::args::LengthCast,
                     [] { return Length::from_em(layout::Em(1.2)); }>{
            "spacing",
            "The spacing between paragraphs.\n\nJust like leading, this defines the spacing "
            "between the bottom edge of a paragraph's last line and the top edge of the next "
            "paragraph's first line."},
        el::Settable<&ParElem::justify, foundations::args::BoolCast, [] { return false; }>{
            "justify", "Whether to justify text in its line."},
        el::Settable<&ParElem::justification_limits, foundations::args::JustificationLimitsCast,
                     &justification_limits_default,
                     [](JustificationLimits inner, const JustificationLimits& outer) {
                         return justification_limits_fold(std::move(inner), outer);
                     }>{"justification-limits",
                        "How much the spacing between words and characters may be adjusted during "
                        "justification."},
        el::Settable<&ParElem::linebreaks, foundations::args::SmartLinebreaksCast,
                     [] { return Smart<Linebreaks>::auto_(); }>{"linebreaks",
                                                                "How to determine line breaks."},
        el::Settable<&ParElem::first_line_indent, foundations::args::FirstLineIndentCast,
                     &first_line_indent_default,
                     [](FirstLineIndent inner, const FirstLineIndent& outer) {
                         return first_line_indent_fold(std::move(inner), outer);
                     }>{"first-line-indent", "The indent the first line of a paragraph should have."},
        el::Settable<&ParElem::hanging_indent, foundations::args::LengthCast, [] { return Length(); }>{
            "hanging-indent", "The indent that all but the first line of a paragraph should have."},
        el::Required<&ParElem::body, foundations::args::ContentCast>{"body",
                                                                     "The contents of the paragraph."},
    };
    // One binding: `line`, the paragraph-line element.
    static foundations::scope::Scope scope();
    static const void* capability(foundations::content::CapabilityId id);
};

// A break between paragraphs. Markup breaks all share one instance.
struct ParbreakElem {
    static constexpr el::ElementInfo kInfo{.name = "parbreak",
                                           .title = "Paragraph Break",
                                           .docs =
                                               "A paragraph break.\n\nThis starts a new paragraph. "
                                               "Especially useful when used within code like for "
                                               "loops. Multiple consecutive paragraph breaks collapse "
                                               "into a single one.",
                                           .source_path = "model/par",
                                           .type_name = "ParbreakElem"};
    static constexpr std::tuple<> kFields{};
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::NotLabellable>(id);
    }
};

// The one markup paragraph-break content of the process, built on first
// use; every call hands out a new reference to it.
Content parbreak_content();

// Appends a `justify` property of `par`.
void styles_push_par_flag(foundations::styles::Styles& styles, bool justify);

}  // namespace morla_library::model::par

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<model::par::JustificationLimits> {
    static Value into_value(const model::par::JustificationLimits& j) {
        return model::par::justification_limits_to_value(j);
    }
    static void hash(const model::par::JustificationLimits& j, morla_utils::Hasher& h) {
        model::par::justification_limits_hash(j, h);
    }
};
template <>
struct FieldValue<model::par::FirstLineIndent> {
    static Value into_value(const model::par::FirstLineIndent& f) {
        return model::par::first_line_indent_to_value(f);
    }
    static void hash(const model::par::FirstLineIndent& f, morla_utils::Hasher& h) {
        model::par::first_line_indent_hash(f, h);
    }
};
template <>
struct FieldValue<enums::Linebreaks> {
    static Value into_value(enums::Linebreaks l) { return Value::from_str(enums::enum_name(l)); }
    static void hash(enums::Linebreaks l, morla_utils::Hasher& h) {
        h.write_variant(static_cast<std::size_t>(l));
    }
};
}  // namespace morla_library::foundations::field_value

MORLA_DECLARE_ELEMENT(morla_library::model::par::ParElem)
MORLA_DECLARE_ELEMENT(morla_library::model::par::ParbreakElem)
MORLA_DECLARE_ELEMENT(morla_library::model::par::ParLine)
MORLA_DECLARE_ELEMENT(morla_library::model::par::ParLineMarker)
